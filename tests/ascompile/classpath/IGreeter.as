// An interface that extends another.
interface IGreeter extends INamed {
  function greet():String;
}
