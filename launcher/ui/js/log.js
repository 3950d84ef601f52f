// Shows the log rows of the game instance named by the page's address,
// log.html#/log?token=N, as the launcher forwards them. Rows arrive in
// bursts (a chatty game sends thousands a second), so they are added to the
// table at most ten times a second, and only the newest MAX_SHOWN stay in it.
// Laying rows out is what costs the page (a few hundred milliseconds for a
// table's worth), so while rows come faster than that, each time adds only
// the newest MAX_ADDED of those that came, after a row that says how many
// went undrawn: the newest rows show within a fraction of a second however
// fast they come. Once they stop, the table is drawn again whole, with the
// newest MAX_SHOWN rows.
(function () {
  'use strict';

  var MAX_SHOWN = 5000;
  var MAX_ADDED = 1000;
  var match = /[?&]token=(-?\d+)/.exec(window.location.hash);
  var token = match ? parseInt(match[1], 10) : -1;
  document.getElementById('instance').textContent =
      match ? 'Instance ' + token : 'No instance';

  var lines = document.getElementById('lines').tBodies[0];
  var status = document.getElementById('status');
  var count = 0;
  // The newest rows that came (up to twice MAX_SHOWN), how many of them are
  // not in the table yet, and whether the table skips some.
  var recent = [];
  var fresh = 0;
  var gapped = false;
  var scheduled = false;

  function schedule() {
    if (!scheduled) {
      scheduled = true;
      window.setTimeout(flush, 100);
    }
  }

  function rowOf(cells) {
    var row = document.createElement('tr');
    row.className = cells[2];
    [clock(Number(cells[0])), cells[1], cells[2], cells[3], cells[4],
     cells[5]].forEach(function (text) {
      var cell = document.createElement('td');
      cell.textContent = text;  // text, never markup
      row.appendChild(cell);
    });
    return row;
  }

  function flush() {
    scheduled = false;
    var whole = fresh === 0;
    if (whole && !gapped)
      return;
    var rows = whole ? recent.slice(-MAX_SHOWN)
                     : recent.slice(-Math.min(fresh, MAX_ADDED));
    var undrawn = whole ? 0 : fresh - rows.length;
    fresh = 0;
    var body = document.createDocumentFragment();
    if (undrawn > 0) {
      body.appendChild(rowOf([
        rows[0][0], 'launcher', 'warn', '', 'log window',
        undrawn + (undrawn === 1 ? ' row was' : ' rows were') +
            ' not drawn: they came faster than this window draws them'
      ]));
    }
    rows.forEach(function (cells) { body.appendChild(rowOf(cells)); });
    // The oldest rows go in one step, before the new ones are laid out.
    var excess = whole ? lines.rows.length
                       : lines.rows.length + body.childNodes.length - MAX_SHOWN;
    if (excess >= lines.rows.length) {
      lines.textContent = '';
    } else if (excess > 0) {
      var range = document.createRange();
      range.setStartBefore(lines.rows[0]);
      range.setEndAfter(lines.rows[excess - 1]);
      range.deleteContents();
    }
    lines.appendChild(body);
    // A table with a gap is drawn whole again once no new rows came for a
    // while.
    gapped = !whole && (gapped || undrawn > 0);
    if (gapped)
      schedule();
    var shown = count > MAX_SHOWN ? ' (the newest ' + MAX_SHOWN + ' shown)' : '';
    status.textContent = count + (count === 1 ? ' row' : ' rows') + shown;
    document.title = 'Tessaline Log - ' + count + (count === 1 ? ' row' : ' rows');
    document.body.setAttribute('data-rows', String(count));
    // The newest row's time, which tells from outside how far the window
    // lags behind the game.
    if (recent.length > 0)
      document.body.setAttribute('data-newest', recent[recent.length - 1][0]);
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
  // message, logger. The time is read out only for the rows that are drawn.
  function addLine(time, source, level, thread, message, logger) {
    count += 1;
    fresh += 1;
    recent.push([time, source, level, thread, logger, message]);
    if (recent.length > 2 * MAX_SHOWN)
      recent = recent.slice(-MAX_SHOWN);
    schedule();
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
