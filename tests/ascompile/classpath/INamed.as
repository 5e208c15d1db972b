interface INamed {
  function getName():String;
}
