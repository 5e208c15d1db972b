// A method that builds a closure over a local and over the instance.
class Closer {
  var prefix:String;

  function Closer(p:String) {
    prefix = p;
  }

  function makeLabeler():Function {
    var self:Closer = this;
    var count:Number = 0;
    return function (s:String):String {
      count++;
      return self.prefix + count + ":" + s;
    };
  }
}
