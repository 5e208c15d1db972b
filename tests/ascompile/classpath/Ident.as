// Each instance takes the next number from a private static counter.
class Ident {
  private static var next:Number = 1;
  var id:Number;

  function Ident() {
    id = next++;
  }
}
