// A dog: overrides speak and kind, calls the parent's speak through super.
class zoo.Dog extends zoo.Animal {
  var tricks:Number;

  function Dog(name:String) {
    super(name);
    tricks = 0;
  }

  function speak():String {
    return super.speak() + " (woof)";
  }

  function kind():String {
    return "dog";
  }

  function learn():Number {
    tricks++;
    return tricks;
  }
}
