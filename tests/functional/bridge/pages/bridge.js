// Helpers of the bridge test pages: callbacks that record their calls.
var calls = [];
function record(name) {
  return function() {
    var args = [];
    for (var i = 0; i < arguments.length; ++i)
      args.push(arguments[i]);
    calls.push([name].concat(args));
  };
}
function recorded() {
  return JSON.stringify(calls);
}
