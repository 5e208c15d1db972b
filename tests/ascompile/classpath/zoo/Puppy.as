// Three levels: a puppy is a dog is an animal.
class zoo.Puppy extends zoo.Dog {
  function Puppy(name:String) {
    super(name + " jr");
  }

  function speak():String {
    return super.speak() + " (yip)";
  }
}
