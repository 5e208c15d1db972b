// A 2D vector with a read-only length property.
import geom.Vec;

class geom.Vec {
  var x:Number;
  var y:Number;

  function Vec(x:Number, y:Number) {
    this.x = x;
    this.y = y;
  }

  function get length():Number {
    return Math.sqrt(x * x + y * y);
  }

  function plus(o:Vec):Vec {
    return new Vec(x + o.x, y + o.y);
  }

  function scale(k:Number):Vec {
    return new Vec(x * k, y * k);
  }

  function toString():String {
    return "(" + x + ", " + y + ")";
  }
}
