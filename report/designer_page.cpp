/*
 * Holds a whole browser editor for race cars as one string of markup, styles and script. On
 * loading, the script asks /api/cars for the cars, attributes and track, builds the editor rows
 * from the answer and runs a first race. Changes collect in `edits`, by car name and then
 * attribute, and in `trackEdits`; both are posted in full with each race, study and save. While a
 * race is being answered, further changes just set `again`, so a dragged slider leads to one more
 * race with the newest values, not a queue of them.
 */
#include "report/designer_page.h"

namespace {

// The page is one piece of text: it names no file and loads nothing but
// what its own server answers.
constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Race designer</title>
<link rel="icon" href="data:,">
<style>
body { margin: 0; font: 14px/1.4 system-ui, sans-serif; color: #1d2433; background: #f4f6fa; }
header { padding: 8px 16px; background: #1d2433; color: #fff; }
header h1 { font-size: 18px; margin: 0; display: inline; }
header span { margin-left: 12px; color: #c7cfdd; }
main { display: flex; gap: 12px; padding: 12px; align-items: flex-start; }
#editor { width: 440px; flex: none; background: #fff; border: 1px solid #d5dbe6; padding: 10px; }
#view { flex: 1; min-width: 0; }
iframe { width: 100%; height: 900px; border: 1px solid #d5dbe6; background: #fff; }
#study-frame { height: 560px; }
.row { display: grid; grid-template-columns: 170px 1fr 90px; gap: 6px; align-items: center; margin: 3px 0; }
.row label { font-family: monospace; font-size: 12px; }
.row input[type=number] { width: 76px; }
.row.changed label { color: #b3261e; font-weight: bold; }
table { border-collapse: collapse; width: 100%; margin: 6px 0; }
td, th { padding: 2px 6px; border-bottom: 1px solid #e3e7ee; text-align: left; }
td.time { font-family: monospace; text-align: right; }
pre { white-space: pre-wrap; font-size: 12px; background: #fafbfd; border: 1px solid #e3e7ee; padding: 6px; }
#messages:empty { display: none; }
.rule { color: #1f6b3a; font-size: 12px; padding: 0 6px 4px; }
.rule.broken { color: #b3261e; font-weight: bold; }
.warning { color: #8a4b00; background: #fff6e5; border-left: 3px solid #e0a030; font-size: 12px; padding: 2px 6px; margin: 0 0 4px; }
fieldset { border: 1px solid #d5dbe6; margin: 8px 0; }
.unit { color: #5b6478; font-size: 11px; }
</style>
</head>
<body>
<header><h1>Race designer</h1><span id="file"></span></header>
<main>
<section id="editor">
<label>Car <select id="car"></select></label>
<table id="times"><thead><tr><th>Car</th><th>Finish (s)</th></tr></thead><tbody></tbody></table>
<pre id="messages"></pre>
<fieldset><legend>Track</legend><div id="track"></div></fieldset>
<div id="attributes"></div>
<fieldset><legend>Study</legend>
<select id="vary-attribute"></select>
<input id="vary-from" type="number" step="any" size="6">
<input id="vary-to" type="number" step="any" size="6">
<input id="vary-step" type="number" step="any" size="6">
<button id="vary">Vary</button>
<button id="sensitivity">Sensitivity</button>
</fieldset>
<fieldset><legend>Files</legend>
<input id="save-name" placeholder="new-race.xml"> <button id="save">Save as</button>
<div id="save-status"></div>
<a id="download-race" download="race.xml">Race file</a> ·
<a id="download-report" download="report.txt">Report</a> ·
<a id="download-csv" download="race.csv">CSV</a>
</fieldset>
</section>
<section id="view">
<iframe id="race-frame" sandbox title="The race"></iframe>
<pre id="study-table" hidden></pre>
<iframe id="study-frame" sandbox title="The study" hidden></iframe>
</section>
</main>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token") || "";
const edits = {};
const trackEdits = {};
let track = [];
let trackRows = {};
let cars = [];
let attributes = [];
let asked = 0;
let busy = false;
let messages = [];
let rules = [];
let again = false;
const $ = (id) => document.getElementById(id);

async function ask(path, body) {
  const options = body === undefined ? {} : {
    method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(body)};
  const response = await fetch(path + "?token=" + encodeURIComponent(token), options);
  const answer = await response.json();
  if (!response.ok) throw new Error(answer.error || response.statusText);
  return answer;
}

function selected() { return cars[$("car").selectedIndex]; }

function valueOf(car, name) {
  const changes = edits[car.name] || {};
  return name in changes ? changes[name] : car.values[name];
}

function link(id, text, type) {
  const old = $(id).href;
  if (old) URL.revokeObjectURL(old);
  $(id).href = URL.createObjectURL(new Blob([text], {type}));
}

function showRace(answer) {
  const body = $("times").querySelector("tbody");
  body.textContent = "";
  answer.times.forEach((t, lane) => {
    const row = body.insertRow();
    row.insertCell().textContent = t.name;
    const cell = row.insertCell();
    cell.className = "time";
    cell.id = "finish-" + lane;
    if (t.finish === null) { cell.textContent = "did not finish"; return; }
    cell.textContent = t.finish.toFixed(4);
    cell.dataset.seconds = String(t.finish);
  });
  messages = answer.messages;
  rules = answer.rules;
  refreshEditor();
  $("race-frame").srcdoc = answer.page;
  link("download-race", answer.raceFile, "application/xml");
  link("download-report", answer.report, "text/plain");
  link("download-csv", answer.csv, "text/csv");
  document.body.dataset.races = String(++asked);
}

async function race() {
  if (busy) { again = true; return; }
  busy = true;
  try {
    showRace(await ask("/api/race", {cars: edits, track: trackEdits}));
  } catch (e) {
    $("messages").textContent = e.message;
  }
  busy = false;
  if (again) { again = false; race(); }
}

// The editor's rows of the car shown, by attribute: built when a car is
// chosen and brought up to date in place afterwards, so that a slider being
// dragged stays the one under the pointer.
let rows = {};

function change(name, value) {
  const car = selected();
  if (!Number.isFinite(value)) return;
  (edits[car.name] = edits[car.name] || {})[name] = value;
  refreshEditor();
  race();
}

// A row of the editor: the name with its unit, a slider and the number;
// `changed` is called with the new number.
function editorRow(a, start, range, idPrefix, changed) {
  const row = document.createElement("div");
  row.className = "row";
  row.title = a.meaning + (a.unit ? " (" + a.unit + ")" : "");
  const label = document.createElement("label");
  label.textContent = a.name;
  const unit = document.createElement("span");
  unit.className = "unit";
  unit.textContent = a.unit ? " " + a.unit : "";
  label.append(unit);
  const slider = document.createElement("input");
  slider.type = "range";
  slider.min = String(range[0]);
  slider.max = String(range[1]);
  slider.step = String((range[1] - range[0]) / 600);
  slider.id = "slider-" + idPrefix + a.name;
  const number = document.createElement("input");
  number.type = "number";
  number.step = "any";
  number.id = "value-" + idPrefix + a.name;
  slider.addEventListener("input", () => changed(Number(slider.value)));
  number.addEventListener("change", () => changed(Number(number.value)));
  row.append(label, slider, number);
  return {row, slider, number};
}
function changeTrack(name, value) {
  if (!Number.isFinite(value)) return;
  trackEdits[name] = value;
  refreshTrack();
  race();
}
function drawTrack() {
  const box = $("track");
  for (const a of track) {
    trackRows[a.name] = editorRow(a, a.value, [a.low, a.high], "track-", (v) => changeTrack(a.name, v));
    box.append(trackRows[a.name].row);
  }
  refreshTrack();
}
function refreshTrack() {
  for (const a of track) {
    const r = trackRows[a.name];
    const value = a.name in trackEdits ? trackEdits[a.name] : a.value;
    r.row.classList.toggle("changed", value !== a.value);
    if (document.activeElement !== r.slider) r.slider.value = String(value);
    if (document.activeElement !== r.number) r.number.value = String(value);
  }
}
function drawEditor() {
  const car = selected();
  const box = $("attributes");
  box.textContent = "";
  rows = {};
  for (const a of attributes) {
    const {row, slider, number} =
        editorRow(a, car.values[a.name], car.sliders[a.name], "", (v) => change(a.name, v));
    const notes = document.createElement("div");
    box.append(row, notes);
    rows[a.name] = {row, slider, number, notes};
  }
  refreshEditor();
  fillStudy();
}

// The values, the changed rows and the messages: those about an attribute
// of the car shown stand under its row, the others above the editor with
// the car they are about.
function refreshEditor() {
  const car = selected();
  for (const a of attributes) {
    const r = rows[a.name];
    const value = valueOf(car, a.name);
    r.row.classList.toggle("changed", value !== car.values[a.name]);
    if (document.activeElement !== r.slider) r.slider.value = String(value);
    if (document.activeElement !== r.number) r.number.value = String(value);
    r.notes.textContent = "";
    for (const m of messages) {
      if (m.car !== car.name || m.attribute !== a.name) continue;
      const note = document.createElement("div");
      note.className = "warning";
      note.textContent = m.message;
      r.notes.append(note);
    }
    for (const rule of rules) {
      if (rule.car !== car.name || rule.attribute !== a.name) continue;
      const note = document.createElement("div");
      note.className = rule.broken ? "rule broken" : "rule";
      note.textContent = rule.broken ?
          "breaks the rule: " + rule.rule + " (" + (+rule.excess.toPrecision(4)) + " over)" :
          "keeps the rule: " + rule.rule;
      r.notes.append(note);
    }
  }
  $("messages").textContent = messages
      .filter((m) => !(m.car === car.name && rows[m.attribute]))
      .map((m) => (m.car ? m.car + ": " : "") + m.message).join("\n");
}

function fillStudy() {
  const car = selected();
  const name = $("vary-attribute").value;
  const value = valueOf(car, name);
  const spread = Math.abs(value) * 0.2 || 0.1;
  $("vary-from").value = String(+(value - spread).toPrecision(6));
  $("vary-to").value = String(+(value + spread).toPrecision(6));
  $("vary-step").value = String(+(spread / 5).toPrecision(6));
}

function showStudy(answer, drawn) {
  $("study-table").hidden = false;
  $("study-table").textContent = answer.table + answer.messages;
  $("study-frame").hidden = !drawn;
  if (drawn) $("study-frame").srcdoc = answer.page;
}

async function study(sensitivity) {
  const body = {cars: edits, track: trackEdits, car: selected().name};
  if (!sensitivity) {
    body.vary = $("vary-attribute").value + "=" + $("vary-from").value + ":" +
        $("vary-to").value + ":" + $("vary-step").value;
  }
  try {
    showStudy(await ask(sensitivity ? "/api/sensitivity" : "/api/vary", body), !sensitivity);
  } catch (e) {
    $("study-table").hidden = false;
    $("study-table").textContent = e.message;
  }
}

async function save() {
  try {
    const answer = await ask("/api/save", {cars: edits, track: trackEdits, name: $("save-name").value});
    $("save-status").textContent = "saved as " + answer.saved;
  } catch (e) {
    $("save-status").textContent = e.message;
  }
}

async function start() {
  const answer = await ask("/api/cars");
  cars = answer.cars;
  attributes = answer.attributes;
  track = answer.track;
  $("file").textContent = answer.title + " — " + answer.file;
  for (const car of cars) $("car").add(new Option(car.name));
  for (const a of attributes) $("vary-attribute").add(new Option(a.name));
  $("car").addEventListener("change", drawEditor);
  $("vary-attribute").addEventListener("change", fillStudy);
  $("vary").addEventListener("click", () => study(false));
  $("sensitivity").addEventListener("click", () => study(true));
  $("save").addEventListener("click", save);
  drawTrack();
  drawEditor();
  race();
}

start().catch((e) => { $("messages").textContent = e.message; });
</script>
</body>
</html>
)PAGE";

}  // namespace

// Copies the page into a new string up to its first zero byte, so the literal must hold none. The
// script finds elements by id and reads answer fields by name, so a renamed id or field must
// change on both sides. Error answers must be JSON too, as `ask` parses the body before it checks
// the status. `start` calls drawEditor before the first race because refreshEditor needs `rows`
// filled. A study's suggested range is a fifth of the value each way: 5 gives 4 to 6 in steps of
// 0.2, and 0 falls back to a spread of 0.1.
std::string DesignerPage() { return kPage; }
