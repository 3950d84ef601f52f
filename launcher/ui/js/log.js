// Shows the log rows of the game instance named by the page's address,
// log.html#/log?token=N, as the launcher forwards them. Rows arrive in
// bursts (a chatty game sends thousands a second), so they are added to the
// table at most ten times a second, and only the newest MAX_SHOWN stay in it.
(function () {
  'use strict';

  var MAX_SHOWN = 5000;
  var match = /[?&]token=(-?\d+)/.exec(window.location.hash);
  var token = match ? parseInt(match[1], 10) : -1;
  document.getElementById('instance').textContent =
      match ? 'Instance ' + token : 'No instance';

  var lines = document.getElementById('lines').tBodies[0];
  var status = document.getElementById('status');
  var count = 0;
  var waiting = [];
  var scheduled = false;

  function flush() {
    scheduled = false;
    var rows = waiting.slice(-MAX_SHOWN);
    waiting = [];
    var body = document.createDocumentFragment();
    rows.forEach(function (cells) {
      var row = document.createElement('tr');
      row.className = cells[2];
      cells[0] = clock(Number(cells[0]));
      cells.forEach(function (text) {
        var cell = document.createElement('td');
        cell.textContent = text;  // text, never markup
        row.appendChild(cell);
      });
      body.appendChild(row);
    });
    // The oldest rows go in one step, before the new ones are laid out.
    var excess = lines.rows.length + rows.length - MAX_SHOWN;
    if (excess >= lines.rows.length) {
      lines.textContent = '';
    } else if (excess > 0) {
      var range = document.createRange();
      range.setStartBefore(lines.rows[0]);
      range.setEndAfter(lines.rows[excess - 1]);
      range.deleteContents();
    }
    lines.appendChild(body);
    var shown = count > MAX_SHOWN ? ' (the newest ' + MAX_SHOWN + ' shown)' : '';
    status.textContent = count + (count === 1 ? ' row' : ' rows') + shown;
    document.title = 'Tessaline Log - ' + count + (count === 1 ? ' row' : ' rows');
    document.body.setAttribute('data-rows', String(count));
    // The newest row's time, which tells from outside how far the window
    // lags behind the game.
    if (newest !== null)
      document.body.setAttribute('data-newest', newest);
    window.scrollTo(0, document.body.scrollHeight);
  }

  function two(n) { return n < 10 ? '0' + n : String(n); }
  // Local time as HH:MM:SS, worked out once a second: a local date costs a
  // look at the system's time zone, and the rows of one second are many.
  // (toLocaleTimeString builds a formatter on every call, slower still.)
  var clockSecond = NaN;
  var clockText = '';
  function clock(ms) {
    var second = Math.floor(ms / 1000);
    if (second !== clockSecond) {
      var date = new Date(ms);
      clockSecond = second;
      clockText = two(date.getHours()) + ':' + two(date.getMinutes()) + ':' +
                  two(date.getSeconds());
    }
    return clockText;
  }

  // The six texts of one row: time (ms since 1970), source, level, thread,
  // message, logger. The time is read out only for the rows that are shown.
  var newest = null;
  function addLine(time, source, level, thread, message, logger) {
    count += 1;
    newest = time;
    waiting.push([time, source, level, thread, logger, message]);
    if (waiting.length > 2 * MAX_SHOWN)
      waiting = waiting.slice(-MAX_SHOWN);
    if (!scheduled) {
      scheduled = true;
      window.setTimeout(flush, 100);
    }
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
