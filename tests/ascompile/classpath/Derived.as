// A subclass without an explicit super() call: the base constructor still runs.
class Derived extends Base {
  var extra:String;

  function Derived() {
    extra = "derived-init";
  }

  function who():String {
    return "Derived";
  }
}
