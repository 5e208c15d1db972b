// Two properties over one stored value, each with a getter and a setter.
class Temperature {
  private var c:Number;

  function Temperature(c:Number) {
    this.c = c;
  }

  function get celsius():Number {
    return c;
  }

  function set celsius(v:Number):Void {
    c = v;
  }

  function get fahrenheit():Number {
    return c * 9 / 5 + 32;
  }

  function set fahrenheit(f:Number):Void {
    c = (f - 32) * 5 / 9;
  }
}
