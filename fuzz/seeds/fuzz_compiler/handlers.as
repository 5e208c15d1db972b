on (release, keyPress "<Enter>") { gotoAndPlay(2); }
onClipEvent (enterFrame) { _x++; }
