// Shows the log lines of the game instance named by the page's address,
// log.html#/log?token=N, as the launcher forwards them.
(function () {
  'use strict';

  var match = /[?&]token=(-?\d+)/.exec(window.location.hash);
  var token = match ? parseInt(match[1], 10) : -1;
  document.getElementById('instance').textContent =
      match ? 'Instance ' + token : 'No instance';

  var table = document.getElementById('lines');

  // The six texts of one line: time (ms since 1970), source, level, thread,
  // message, logger.
  function addLine(time, source, level, thread, message, logger) {
    var row = table.insertRow(-1);
    row.className = level;
    [new Date(Number(time)).toLocaleTimeString(), level, thread, logger,
     message].forEach(function (text) {
      row.insertCell(-1).textContent = text;  // text, never markup
    });
    row.scrollIntoView(false);
  }

  if (match && window.ZOZevazuze && window.ZOZevazuze.setLogListener) {
    window.ZOZevazuze.setLogListener(token, addLine);
  }
})();
