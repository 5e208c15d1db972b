// Static helpers; shout calls repeat without naming the class.
class util.Strings {
  static var calls:Number = 0;

  static function repeat(s:String, n:Number):String {
    calls++;
    var r:String = "";
    for (var i:Number = 0; i < n; i++) {
      r += s;
    }
    return r;
  }

  static function reverse(s:String):String {
    calls++;
    var r:String = "";
    for (var i:Number = s.length - 1; i >= 0; i--) {
      r += s.charAt(i);
    }
    return r;
  }

  static function shout(s:String):String {
    return repeat(s.toUpperCase(), 2);
  }
}
