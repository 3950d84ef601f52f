// Lists the installed versions that "orvanti://versions/installed/" serves.
(function () {
  'use strict';

  var list = document.getElementById('versions');

  function say(text) {
    list.textContent = '';
    var item = document.createElement('li');
    item.className = 'muted';
    item.textContent = text;
    list.appendChild(item);
  }

  function show(names) {
    if (names.length === 0) {
      say('No version is installed yet.');
      return;
    }
    list.textContent = '';
    names.sort().forEach(function (name) {
      var item = document.createElement('li');
      item.textContent = name;  // text, never markup
      list.appendChild(item);
    });
  }

  var request = new XMLHttpRequest();
  request.open('GET', 'orvanti://versions/installed/');
  request.onload = function () {
    var versions;
    try {
      versions = JSON.parse(request.responseText);
    } catch (e) {
      say('The installed versions could not be read.');
      return;
    }
    show(Object.keys(versions));
  };
  request.onerror = function () {
    say('The installed versions could not be read.');
  };
  request.send();
})();
