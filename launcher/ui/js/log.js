// Shows the log rows of the game instance named by the page's address,
// log.html#/log?token=N, as the launcher forwards them.
(function () {
  'use strict';

  var match = /[?&]token=(-?\d+)/.exec(window.location.hash);
  var token = match ? parseInt(match[1], 10) : -1;
  document.getElementById('instance').textContent =
      match ? 'Instance ' + token : 'No instance';

  var table = document.getElementById('lines');
  var status = document.getElementById('status');
  var count = 0;

  // The six texts of one row: time (ms since 1970), source, level, thread,
  // message, logger.
  function addLine(time, source, level, thread, message, logger) {
    var row = table.insertRow(-1);
    row.className = level;
    [new Date(Number(time)).toLocaleTimeString([], {hour12: false}), source,
     level, thread,
     logger, message].forEach(function (text) {
      row.insertCell(-1).textContent = text;  // text, never markup
    });
    count += 1;
    document.body.setAttribute('data-rows', String(count));
    status.textContent = count + (count === 1 ? ' row' : ' rows');
    document.title = 'Tessaline Log - ' + status.textContent;
    row.scrollIntoView(false);
  }

  if (!match) {
    status.textContent = 'This window names no game instance.';
  } else if (window.ZOZevazuze && window.ZOZevazuze.setLogListener) {
    status.textContent = 'Waiting for the game\'s log\u2026';
    window.ZOZevazuze.setLogListener(token, addLine);
  } else {
    status.textContent = 'The launcher\'s native object is not available.';
  }
})();
