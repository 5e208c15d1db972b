// The root of the zoo hierarchy.
class zoo.Animal {
  var name:String;

  function Animal(name:String) {
    this.name = name;
  }

  function speak():String {
    return name + " makes a sound";
  }

  function kind():String {
    return "animal";
  }

  function toString():String {
    return "[" + kind() + " " + name + "]";
  }
}
