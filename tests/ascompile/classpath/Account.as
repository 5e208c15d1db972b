// Private state behind methods, with an error thrown for a bad withdrawal.
class Account {
  private var balance:Number;
  private var owner:String;

  function Account(owner:String, opening:Number) {
    this.owner = owner;
    balance = opening;
  }

  function deposit(n:Number):Number {
    balance += n;
    return balance;
  }

  function withdraw(n:Number):Number {
    if (n > balance) {
      throw new Error("insufficient funds");
    }
    balance -= n;
    return balance;
  }

  function describe():String {
    return owner + ": " + balance;
  }
}
