// Static members with initial values, used from static methods.
class Registry {
  static var MAX:Number = 3;
  static var items:Array = [];

  static function register(s:String):Boolean {
    if (items.length >= MAX) {
      return false;
    }
    items.push(s);
    return true;
  }

  static function count():Number {
    return items.length;
  }
}
