// Lists the installed versions that "orvanti://versions/installed/" serves.
(function () {
  'use strict';

  var list = document.getElementById('versions');

  function show(names) {
    list.textContent = '';
    if (names.length === 0) {
      var none = document.createElement('li');
      none.className = 'muted';
      none.textContent = 'No version is installed yet.';
      list.appendChild(none);
      return;
    }
    names.sort().forEach(function (name) {
      var item = document.createElement('li');
      item.textContent = name;  // text, never markup
      list.appendChild(item);
    });
  }

  var request = new XMLHttpRequest();
  request.open('GET', 'orvanti://versions/installed/');
  request.onload = function () {
    try {
      show(Object.keys(JSON.parse(request.responseText)));
    } catch (e) {
      show([]);
    }
  };
  request.onerror = function () { show([]); };
  request.send();
})();
