class Person implements IGreeter {
  private var first:String;
  private var rest:Array;

  function Person(first:String) {
    this.first = first;
    rest = [];
    for (var i:Number = 1; i < arguments.length; i++) {
      rest.push(arguments[i]);
    }
  }

  function getName():String {
    return first + (rest.length > 0 ? " " + rest.join(" ") : "");
  }

  function greet():String {
    return "Hello, " + this.getName();
  }

  function describe():String {
    var parts:Array = [];
    for (var k:String in this) {
      if (typeof this[k] != "function") {
        parts.push(k);
      }
    }
    parts.sort();
    return parts.join(",");
  }
}
