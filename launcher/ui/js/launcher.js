// The launcher page: lists the installed versions, offers the version that
// the versions server names, prepares its game instance, plays it and shows
// how it goes and ends. Everything native goes through window.ZOZevazuze.
//
// Preferences (launcher_profiles.json, read and written through the object)
// may hold: "javaDir" (the Java executable; else the one the launcher was
// given), "javaArgs", "version" (the id to offer), "gameArguments" (a list
// of strings for the game), "autoPlay" (prepare and play at once) and
// "openLogWindow" (open the log window when the game starts).
(function () {
  'use strict';

  var native = window.ZOZevazuze;
  var $ = function (id) { return document.getElementById(id); };
  var prefs = {};
  // Whether the page may write the preferences: only once they were read as
  // an object (or there were none). After a read error nothing is written;
  // a file that holds no JSON object is kept until the player replaces it.
  var prefsWritable = false;
  var systemInfo = null;
  var offered = null;   // {id, text, version}
  var token = null;     // the instance token, once "ready"
  var busy = false;     // an instance is being prepared, started or played

  // --- installed versions -------------------------------------------------

  function sayIn(list, text) {
    list.textContent = '';
    var item = document.createElement('li');
    item.className = 'muted';
    item.textContent = text;
    list.appendChild(item);
  }

  function listInstalled() {
    var list = $('versions');
    var request = new XMLHttpRequest();
    // The query keeps the engine from answering from its cache: the list
    // changes when a game installs its version.
    request.open('GET', 'orvanti://versions/installed/?at=' + Date.now());
    request.onload = function () {
      var versions;
      try {
        versions = JSON.parse(request.responseText);
      } catch (e) {
        sayIn(list, 'The installed versions could not be read.');
        return;
      }
      var names = Object.keys(versions).sort();
      if (names.length === 0) {
        sayIn(list, 'No version is installed yet.');
        return;
      }
      list.textContent = '';
      names.forEach(function (name) {
        var item = document.createElement('li');
        item.textContent = name;  // text, never markup
        list.appendChild(item);
      });
    };
    request.onerror = function () {
      sayIn(list, 'The installed versions could not be read.');
    };
    request.send();
  }

  // --- state of the instance ----------------------------------------------

  // Shows the instance's state, and keeps one line per state it went
  // through (a repeated state, as progress is, updates its line).
  function setState(state, detail) {
    $('state').textContent = state;
    $('detail').textContent = detail || '';
    document.body.setAttribute('data-state', state);
    document.title = 'Tessaline Launcher - ' + state;
    var history = $('history');
    var last = history.lastElementChild;
    if (!last || last.getAttribute('data-state') !== state) {
      last = document.createElement('li');
      last.setAttribute('data-state', state);
      history.appendChild(last);
    }
    last.textContent = state + (detail ? ': ' + detail : '');
  }

  function formatBytes(count) {
    if (count < 1024) return count + ' B';
    if (count < 1024 * 1024) return (count / 1024).toFixed(1) + ' KiB';
    return (count / (1024 * 1024)).toFixed(1) + ' MiB';
  }

  // One launch error as a line of text.
  function describeError(error) {
    var parts = [String(error.error)];
    if (error.displayName) parts.push(error.displayName);
    if (error.details) parts.push(error.details);
    if (error.file && error.file.path) parts.push('file ' + error.file.path);
    if (error.url) parts.push('from ' + error.url);
    return parts.join(' - ');
  }

  function showErrors(errors) {
    var list = $('errors');
    list.textContent = '';
    (errors || []).forEach(function (error) {
      var item = document.createElement('li');
      item.textContent = describeError(error);
      list.appendChild(item);
    });
  }

  function endInstance() {
    busy = false;
    $('play').disabled = true;
    $('prepare').disabled = !offered;
    $('progress').hidden = true;
    listInstalled();
  }

  // --- the game instance --------------------------------------------------

  function configuration() {
    return {
      javaDir: prefs.javaDir || systemInfo.os.javaExecutable,
      javaArgs: typeof prefs.javaArgs === 'string' ? prefs.javaArgs : '-Xmx512m'
    };
  }

  function prepare() {
    if (!offered || busy) return;
    busy = true;
    token = null;
    $('prepare').disabled = true;
    $('open-log').disabled = true;
    $('report').hidden = true;
    $('history').textContent = '';
    showErrors([]);
    setState('preparing', offered.id);
    var installs = {};
    installs[offered.id] = offered.text;
    native.createGameInstance({
      configuration: configuration(),
      installs: installs,
      version: offered.version,
      parsedLibraries: offered.version.libraries || [],
      gameCommandLine: Array.isArray(prefs.gameArguments) ? prefs.gameArguments : [],
      progressInterval: 200,
      reopenAfterClose: false,
      onFailed: function (errors) {
        setState('failed', errors.length + (errors.length === 1 ? ' error' : ' errors'));
        showErrors(errors);
        endInstance();
      },
      onReadyToStart: function (readyToken, present, total) {
        token = readyToken;
        var toFetch = Math.max(0, Number(total) - Number(present));
        setState('ready', formatBytes(toFetch) + ' to fetch of ' + formatBytes(Number(total)));
        $('play').disabled = false;
        $('open-log').disabled = false;
        if (prefs.autoPlay) play();
      },
      onProgress: function (progressToken, progress) {
        var bar = $('progress');
        bar.hidden = false;
        bar.value = progress.percent;
        // The counts are the whole start's, not the current file's: the
        // files still to fetch and then the natives jars to unpack.
        setState(progress.status, formatBytes(progress.currentBytes) + ' of ' +
                 formatBytes(progress.totalBytes) + ' to fetch and unpack, now ' +
                 progress.currentFilename);
      },
      onPlaying: function () {
        $('progress').hidden = true;
        setState('playing', offered.id);
        if (prefs.openLogWindow) native.openLogWindow(token);
      },
      onFinished: function () {
        setState('finished', offered.id);
        endInstance();
      },
      onCrashed: function (crashedToken, versionId, reportPath, reportText) {
        setState('crashed', reportPath);
        var report = $('report');
        report.textContent = reportText;
        report.hidden = false;
        endInstance();
      }
    });
  }

  function play() {
    if (token === null) return;
    $('play').disabled = true;
    setState('starting', offered.id);
    prefs.version = offered.id;
    savePreferences();
    native.logEvent('press_play', {version: offered.id}, null, null);
    native.startGame(token);
  }

  // --- preferences -----------------------------------------------------------

  function savePreferences() {
    if (prefsWritable) native.writePreferences(JSON.stringify(prefs, null, 2));
  }

  // Says why the preferences are not written; `replaceable` offers to
  // replace them.
  function preferencesProblem(text, replaceable) {
    prefsWritable = false;
    $('prefs-problem').textContent = text;
    $('prefs-replace').hidden = !replaceable;
    $('prefs-notice').hidden = false;
  }

  function readPreferences(text) {
    var read;
    try {
      read = JSON.parse(text);
    } catch (e) {
      read = undefined;
    }
    if (read && typeof read === 'object' && !Array.isArray(read)) {
      prefs = read;
      prefsWritable = true;
      return;
    }
    preferencesProblem('The preferences file holds no settings the launcher can ' +
                       'read; it is kept as it is and the defaults are used.', true);
  }

  // --- what the versions server offers ------------------------------------

  function fetchText(url, done, fail) {
    var request = new XMLHttpRequest();
    request.open('GET', url);
    request.onload = function () {
      if (request.status >= 200 && request.status < 300) done(request.responseText);
      else fail(url + ' answered ' + request.status);
    };
    request.onerror = function () { fail(url + ' could not be reached'); };
    request.send();
  }

  function offer(fail) {
    fetchText(systemInfo.version.metaUrl + '/versions.json', function (text) {
      var manifest;
      try {
        manifest = JSON.parse(text);
      } catch (e) {
        fail('The list of versions is not JSON.');
        return;
      }
      var versions = manifest.versions || [];
      var wanted = prefs.version || manifest.latest;
      var entry = versions.filter(function (v) { return v.id === wanted; })[0] || versions[0];
      if (!entry) {
        fail('The versions server offers no version.');
        return;
      }
      fetchText(entry.url, function (versionText) {
        try {
          offered = {id: entry.id, text: versionText, version: JSON.parse(versionText)};
        } catch (e) {
          fail('The description of ' + entry.id + ' is not JSON.');
          return;
        }
        $('offer').textContent = 'Version ' + entry.id + ' from the versions server.';
        $('offer').className = '';
        $('prepare').disabled = false;
        if (prefs.autoPlay) prepare();
      }, fail);
    }, fail);
  }

  // --- crashes that happened while no launcher window was open ------------

  function showCrashes(crashes) {
    var tokens = Object.keys(crashes || {});
    if (tokens.length === 0) return;
    var list = $('crash-list');
    tokens.forEach(function (key) {
      var crash = crashes[key];
      var title = document.createElement('p');
      title.textContent = crash.versionId + ' (instance ' + key + '): ' + crash.crashReportFile;
      var text = document.createElement('pre');
      text.textContent = crash.crashReport;
      list.appendChild(title);
      list.appendChild(text);
    });
    $('crashes').hidden = false;
  }

  // --- start ----------------------------------------------------------------

  listInstalled();
  if (!native) {
    $('offer').textContent = 'The launcher\'s native object is not available.';
    return;
  }
  $('prepare').onclick = prepare;
  $('play').onclick = play;
  $('open-log').onclick = function () {
    if (token !== null) native.openLogWindow(token);
  };
  native.getCrashedInstances(showCrashes);
  $('prefs-replace').onclick = function () {
    prefsWritable = true;
    $('prefs-notice').hidden = true;
    savePreferences();
  };
  native.readPreferences(function (error, text) {
    if (error) {
      preferencesProblem('The preferences could not be read (' + error + '); ' +
                         'the defaults are used and nothing is saved.', false);
    } else {
      readPreferences(text);
    }
    native.getSystemInfo(function (info) {
      systemInfo = info;
      offer(function (why) {
        $('offer').textContent = 'No version available: ' + why;
      });
    });
  });
})();
