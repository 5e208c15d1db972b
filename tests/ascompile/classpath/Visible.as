// Members set in the constructor are enumerable; methods are not.
class Visible {
  var a:Number;
  var b:Number;

  function Visible() {
    a = 1;
    b = 2;
  }

  function sum():Number {
    return a + b;
  }
}
