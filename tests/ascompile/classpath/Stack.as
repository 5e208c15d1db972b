// A stack class over an array, with a size property.
class Stack {
  private var items:Array;

  function Stack() {
    items = [];
  }

  function push(v):Void {
    items.push(v);
  }

  function pop() {
    return items.pop();
  }

  function peek() {
    return items[items.length - 1];
  }

  function get size():Number {
    return items.length;
  }

  function isEmpty():Boolean {
    return items.length == 0;
  }
}
