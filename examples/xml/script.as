// The frame script of script.xml.
function greet(name) {
  return "hello, " + name;
}
trace(greet("description"));
