class shapes.Disc implements IShape {
  var r:Number;

  function Disc(r:Number) {
    this.r = r;
  }

  function area():Number {
    return Math.round(Math.PI * r * r);
  }

  function label():String {
    return "disc " + r;
  }
}
