// A dynamic class: instances may get members the class does not declare.
dynamic class Bag {
  var fixed:String = "f";

  function Bag() {
  }
}
