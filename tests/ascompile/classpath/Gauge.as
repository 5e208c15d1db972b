// A read-only property and a write-only property.
class Gauge {
  private var level:Number = 0;
  private var log:String = "";

  function get reading():Number {
    return level;
  }

  function set target(v:Number):Void {
    log += "set" + v + ";";
    level = v;
  }

  function history():String {
    return log;
  }
}
