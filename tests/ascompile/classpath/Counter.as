// A counter with a static count of instances.
class Counter {
  private var value:Number;
  static var instances:Number = 0;

  function Counter(start:Number) {
    value = (start == undefined) ? 0 : start;
    instances++;
  }

  function increment():Number {
    value++;
    return value;
  }

  function getValue():Number {
    return value;
  }
}
