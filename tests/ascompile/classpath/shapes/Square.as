class shapes.Square implements IShape {
  var side:Number;

  function Square(side:Number) {
    this.side = side;
  }

  function area():Number {
    return side * side;
  }

  function label():String {
    return "square " + side;
  }
}
