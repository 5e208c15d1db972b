var a = [1, 2];
function f(x) { switch (x) { case 1: return a[0]; } for (var k in a) trace(k); }
try { f(1); } catch (e) { trace(e); }
