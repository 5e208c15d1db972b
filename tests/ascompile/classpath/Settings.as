// Static properties with a getter and a setter, over a private static value.
class Settings {
  private static var volume:Number = 5;
  static var changes:Number = 0;

  static function get level():Number {
    return volume;
  }

  static function set level(v:Number):Void {
    changes++;
    volume = Math.max(0, Math.min(10, v));
  }
}
