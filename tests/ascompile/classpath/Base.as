// A base class whose method calls an overridable one.
class Base {
  var tag:String;

  function Base() {
    tag = "base-init";
  }

  function who():String {
    return "Base";
  }

  function hello():String {
    return "hello from " + who();
  }
}
