// What every shape can tell about itself.
interface IShape {
  function area():Number;
  function label():String;
}
