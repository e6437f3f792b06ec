"use strict";
// The remote-control page: pairs once, then polls the list and acts on it.
(function () {
  const $ = (id) => document.getElementById(id);
  let token = null;
  try { token = localStorage.getItem("jvr-token"); } catch (e) { token = null; }
  let TX = {};
  let LANG = "en";
  let filter = "all";
  let data = null;
  let timer = null;
  let failures = 0;
  let chosenFile = null;
  const rows = new Map();
  let removing = null;
  let toastTimer = null;
  const kMaxTorrent = 10 * 1024 * 1024;

  const has = (object, key) => Object.prototype.hasOwnProperty.call(object, key);
  const t = (text) => (has(TX, text) ? TX[text] : text);
  const fill = (text, values) =>
    text.replace(/\{([A-Za-z0-9_]+)\}/g, (all, name) => (has(values, name) ? String(values[name]) : all));
  // Without a translation the unit is its English template, never the key.
  const unit = (template, n) => {
    const key = "unit:" + template;
    return (has(TX, key) ? TX[key] : template).replace("{n}", n);
  };

  function number(n, decimals) {
    try {
      return new Intl.NumberFormat(LANG, {
        minimumFractionDigits: decimals, maximumFractionDigits: decimals, numberingSystem: "latn",
      }).format(n);
    } catch (e) {
      return n.toFixed(decimals);
    }
  }
  function size(bytes) {
    if (bytes === null || bytes === undefined) return "?";
    if (bytes < 1048576) return unit("{n} KB", number(bytes / 1024, bytes < 10240 ? 1 : 0));
    if (bytes < 1073741824) return unit("{n} MB", number(bytes / 1048576, 1));
    return unit("{n} GB", number(bytes / 1073741824, 2));
  }
  function speed(rate) {
    if (rate < 1048576) return unit("{n} KB/sec", number(rate / 1024, 1));
    return unit("{n} MB/sec", number(rate / 1048576, 1));
  }

  function hooks(root) {
    root.querySelectorAll("[data-t]").forEach((e) => { e.textContent = t(e.dataset.t); });
    root.querySelectorAll("[data-ta]").forEach((e) => {
      e.setAttribute("aria-label", t(e.dataset.ta));
      e.title = t(e.dataset.ta);
    });
    root.querySelectorAll("[data-tp]").forEach((e) => { e.placeholder = t(e.dataset.tp); });
  }

  function failure(code) {
    const error = new Error(code);
    error.code = code;
    return error;
  }

  async function api(path, options) {
    options = options || {};
    const headers = {};
    if (token && !options.anonymous) headers.Authorization = "Bearer " + token;
    let body;
    if (options.json !== undefined) {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(options.json);
    } else if (options.bytes !== undefined) {
      headers["Content-Type"] = "application/x-bittorrent";
      body = options.bytes;
    }
    const response = await fetch("api/" + path, {
      method: body !== undefined || options.post ? "POST" : "GET",
      headers, body, cache: "no-store", credentials: "omit",
    });
    let answer = null;
    try { answer = await response.json(); } catch (e) { answer = null; }
    if (response.status === 401) {
      signOut();
      throw failure("not-paired");
    }
    if (response.status < 200 || response.status > 299 ||
        (answer && typeof answer === "object" && "error" in answer)) {
      const error = failure(answer && answer.code ? answer.code : String(response.status));
      error.answer = answer;
      throw error;
    }
    return answer;
  }

  function toast(text, bad) {
    const box = $("toast");
    box.textContent = text;
    box.className = bad ? "toast bad" : "toast";
    box.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { box.hidden = true; }, bad ? 6000 : 3000);
  }
  const couldNot = () => toast(t("JVR could not do it."), true);

  // Pairing.
  function guessName() {
    const agent = navigator.userAgent;
    const names = [["iPhone", "iPhone"], ["iPad", "iPad"], ["Android", "Android"],
      ["Windows", "Windows"], ["Mac OS X", "Mac"], ["Macintosh", "Mac"], ["CrOS", "ChromeOS"],
      ["Linux", "Linux"]];
    for (const [mark, name] of names) if (agent.includes(mark)) return name;
    return "";
  }

  function showPairing() {
    stopPolling();
    $("main").hidden = true;
    $("menu").hidden = true;
    $("menu-list").hidden = true;
    $("summary").textContent = "";
    $("pair").hidden = false;
    if (!$("name").value) $("name").value = guessName();
    const link = /^#pair=(\d{8})$/.exec(location.hash);
    if (link) {
      $("code").value = link[1].slice(0, 4) + " " + link[1].slice(4);
      history.replaceState(null, "", location.pathname + location.search);
      $("name").focus();
    } else {
      $("code").focus();
    }
  }

  function signOut() {
    token = null;
    try { localStorage.removeItem("jvr-token"); } catch (e) { /* this visit only */ }
    showPairing();
  }

  async function pair(event) {
    event.preventDefault();
    const line = $("pair-error");
    line.textContent = "";
    try {
      const answer = await api("pair", { json: { code: $("code").value, name: $("name").value } });
      token = answer.token;
      try { localStorage.setItem("jvr-token", token); } catch (e) { /* this visit only */ }
      $("code").value = "";
      showMain();
    } catch (error) {
      const left = error.answer && typeof error.answer.left === "number" ? error.answer.left : 0;
      if (error.code === "wrong-code" && left > 0) {
        line.textContent = fill(t("Wrong code. Tries left: {n}"), { n: left });
      } else if (error.code === "wrong-code") {
        line.textContent = t("Wrong code. Show a new code in JVR and try again.");
      } else if (error.code === "no-code") {
        line.textContent = t("JVR shows no code now. Click Pair a device there first.");
      } else if (error.code === "too-soon") {
        line.textContent = t("Wait a moment, then try again.");
      } else {
        line.textContent = t("JVR does not answer. Check that it is running and on the same network.");
      }
    }
  }

  // Polling.
  function showMain() {
    $("pair").hidden = true;
    $("main").hidden = false;
    $("menu").hidden = false;
    refresh();
  }
  function stopPolling() {
    clearTimeout(timer);
    timer = null;
  }
  function schedule() {
    stopPolling();
    if (document.hidden || !token) return;
    const wait = failures > 0 ? Math.min(10000, 1500 * (failures + 1)) : 1500;
    timer = setTimeout(refresh, wait);
  }
  async function refresh() {
    if (!token) return;
    try {
      data = await api("list");
      failures = 0;
      $("offline").hidden = true;
      render();
    } catch (error) {
      if (error.code === "not-paired") return;
      failures += 1;
      $("offline").textContent = t("JVR does not answer. Trying again...");
      $("offline").hidden = false;
    }
    schedule();
  }

  // Rendering.
  function choices(select, options) {
    const wanted = JSON.stringify(options);
    if (select.dataset.choices === wanted) return;
    const kept = select.value;
    select.textContent = "";
    for (const [value, label] of options) {
      const option = document.createElement("option");
      option.value = value;
      option.textContent = label;
      select.appendChild(option);
    }
    select.dataset.choices = wanted;
    if (options.some(([value]) => value === kept)) select.value = kept;
  }

  function render() {
    if (!data) return;
    const downloads = data.downloads || [];
    const parts = [];
    if (downloads.some((d) => d.status === "Downloading")) parts.push(speed(data.speed || 0));
    if (data.free !== null && data.free !== undefined) parts.push(fill(t("{size} free"), { size: size(data.free) }));
    $("summary").textContent = parts.join(" · ");

    choices($("category"), [["", t("Automatic (by file type)")]].concat(
      (data.categories || []).map((c) => [c.key, t(c.name)])));
    choices($("when"), [["", t("Start now")]].concat(
      (data.queues || []).map((q) => [q.name, fill(t("Wait in {queue}"), { queue: t(q.name) })])));

    const chips = $("queues");
    chips.textContent = "";
    for (const queue of data.queues || []) {
      const chip = document.createElement("span");
      chip.className = queue.running ? "chip on" : "chip";
      const name = document.createElement("span");
      name.textContent = t(queue.name) + " (" + queue.ids.length + ")";
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = queue.running ? t("Stop") : t("Start");
      button.addEventListener("click", () => {
        api("queue", { json: { name: queue.name, start: !queue.running } })
          .catch(couldNot).finally(refresh);
      });
      chip.append(name, button);
      chips.appendChild(chip);
    }

    document.querySelectorAll(".tabs [data-filter]").forEach((tab) => {
      tab.setAttribute("aria-selected", String(tab.dataset.filter === filter));
    });
    const shown = downloads.filter((d) =>
      filter === "all" || (filter === "done" ? d.status === "Complete" : d.status !== "Complete"));
    const list = $("list");
    const ids = new Set(shown.map((d) => d.id));
    for (const [id, row] of rows) {
      if (!ids.has(id)) {
        row.remove();
        rows.delete(id);
      }
    }
    for (const download of shown) list.appendChild(row(download));
    $("empty").hidden = shown.length > 0;
  }

  function row(download) {
    let item = rows.get(download.id);
    if (!item) {
      item = $("item").content.firstElementChild.cloneNode(true);
      hooks(item);
      item.querySelector(".toggle").addEventListener("click", () => {
        const current = item.download;
        api("act", { json: { action: current.status === "Downloading" ? "pause" : "start", ids: [current.id] } })
          .catch(couldNot).finally(refresh);
      });
      item.querySelector(".remove").addEventListener("click", () => askRemove(item.download));
      rows.set(download.id, item);
    }
    item.download = download;
    const done = download.status === "Complete";
    const known = download.size !== null && download.size !== undefined && download.size !== 0;
    const percent = known ? Math.min(100, (100 * download.downloaded) / download.size) : (done ? 100 : 0);
    item.querySelector(".file").textContent = download.file;
    const state = item.querySelector(".state");
    state.textContent = t(download.status);
    state.className = "state s-" + download.status.toLowerCase();
    item.querySelector(".fill").style.width = percent + "%";
    item.querySelector(".track").hidden = done;
    let detail;
    if (done) {
      detail = size(download.size === null ? download.downloaded : download.size);
    } else if (known) {
      detail = number(percent, 1) + "% · " +
        fill(t("{done} of {size}"), { done: size(download.downloaded), size: size(download.size) });
    } else {
      detail = size(download.downloaded);
    }
    if (download.status === "Downloading" && download.speed > 0) detail += " · " + speed(download.speed);
    item.querySelector(".detail").textContent = detail;
    const toggle = item.querySelector(".toggle");
    toggle.hidden = done;
    toggle.textContent = download.status === "Downloading" ? t("Pause") : t("Start");
    const error = item.querySelector(".error");
    error.hidden = download.error === null || download.error === undefined;
    error.textContent = download.error || "";
    return item;
  }

  // Removing.
  function askRemove(download) {
    removing = download;
    $("confirm-text").textContent = fill(t("Remove {name} from the list?"), { name: download.file });
    $("confirm-file").checked = false;
    $("confirm").showModal();
  }

  // A download still stopping is skipped by the removal: wait until it left "Downloading".
  async function stopped(id) {
    const until = Date.now() + 5000;
    while (Date.now() < until) {
      const list = await api("list");
      const found = (list.downloads || []).find((d) => d.id === id);
      if (!found || found.status !== "Downloading") return;
      await new Promise((done) => setTimeout(done, 250));
    }
  }

  async function remove(download, withFile) {
    try {
      if (download.status === "Downloading") {
        await api("act", { json: { action: "pause", ids: [download.id] } });
        await stopped(download.id);
      }
      const answer = await api("act", { json: { action: withFile ? "delete" : "remove", ids: [download.id] } });
      if (answer.skipped && answer.skipped.length) couldNot();
    } catch (error) {
      couldNot();
    }
    refresh();
  }

  // Adding.
  function choose() {
    const file = $("file").files[0];
    if (!file) return;
    if (file.size > kMaxTorrent) {
      toast(t("This file is too large to be a torrent."), true);
      $("file").value = "";
      return;
    }
    chosenFile = file;
    $("url").value = "";
    $("file-name").textContent = file.name;
  }
  function dropFile() {
    chosenFile = null;
    $("file").value = "";
    $("file-name").textContent = "";
  }

  async function add(event) {
    event.preventDefault();
    const category = $("category").value;
    const queue = $("when").value;
    const start = queue === "";
    const url = $("url").value.trim();
    if (!url && !chosenFile) {
      $("url").focus();
      return;
    }
    const button = $("add").querySelector("button[type=submit]");
    button.disabled = true;
    try {
      let answer;
      if (chosenFile) {
        const query = new URLSearchParams({ category, queue, start: String(start) });
        answer = await api("torrent?" + query.toString(), { bytes: await chosenFile.arrayBuffer() });
      } else {
        answer = await api("add", { json: { url, category, queue, start } });
      }
      toast(answer.pending ? t("Added. JVR is reading the torrent: it joins the list in a moment.") : t("Added."));
      $("url").value = "";
      dropFile();
    } catch (error) {
      if (error.code === "unsupported") toast(t("JVR cannot download this address."), true);
      else if (error.code === "not-a-torrent") toast(t("This is not a torrent file."), true);
      else if (error.code !== "not-paired") toast(t("JVR could not add it."), true);
    } finally {
      button.disabled = false;
    }
    refresh();
  }

  // Menu.
  function toggleMenu(event) {
    event.stopPropagation();
    const list = $("menu-list");
    list.hidden = !list.hidden;
    $("menu").setAttribute("aria-expanded", String(!list.hidden));
  }
  function closeMenu() {
    $("menu-list").hidden = true;
    $("menu").setAttribute("aria-expanded", "false");
  }
  async function forget() {
    closeMenu();
    if (!confirm(t("Forget this device? It needs a new code to connect again."))) return;
    try { await api("forget", { post: true }); } catch (e) { /* signed out all the same */ }
    signOut();
  }

  async function start() {
    $("pair-form").addEventListener("submit", pair);
    $("add").addEventListener("submit", add);
    $("file").addEventListener("change", choose);
    $("url").addEventListener("input", () => { if (chosenFile) dropFile(); });
    const label = $("file").parentElement;
    label.addEventListener("keydown", (event) => {
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        $("file").click();
      }
    });
    document.querySelectorAll(".tabs [data-filter]").forEach((tab) => {
      tab.addEventListener("click", () => {
        filter = tab.dataset.filter;
        render();
      });
    });
    $("menu").addEventListener("click", toggleMenu);
    document.addEventListener("click", closeMenu);
    $("forget").addEventListener("click", forget);
    $("confirm").addEventListener("close", () => {
      const download = removing;
      removing = null;
      if (download && $("confirm").returnValue === "remove") remove(download, $("confirm-file").checked);
    });
    document.addEventListener("visibilitychange", () => {
      if (document.hidden) stopPolling();
      else if (token && !$("main").hidden) refresh();
    });

    const languages = navigator.languages && navigator.languages.length
      ? navigator.languages.join(",") : (navigator.language || "en");
    try {
      const texts = await api("texts?lang=" + encodeURIComponent(languages), { anonymous: true });
      TX = texts.texts || {};
      LANG = texts.lang || "en";
      document.documentElement.lang = LANG;
      document.documentElement.dir = texts.rtl ? "rtl" : "ltr";
    } catch (e) { /* English as written */ }
    hooks(document);
    if (token) showMain();
    else showPairing();
  }

  start();
})();
