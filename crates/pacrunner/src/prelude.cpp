/*
 * Holds the JavaScript helpers that PAC scripts call, as one source text that defines globals when
 * it is run. Most work on their arguments and the clock alone; dnsResolve and myIpAddress call the
 * natives __jvrResolve and __jvrMyIp, which must be registered before either is called. An empty
 * string from __jvrResolve becomes null, which isResolvable and isInNet take as no address. The
 * range functions drop a trailing 'GMT', which selects UTC, and then compare through __jvrIn, both
 * ends included: weekdayRange('FRI', 'MON') gives 5 and 1, so Sunday, 0, matches because 0 <= 1.
 */
#include "prelude.hpp"

namespace jvr_pacrunner {
namespace {

// Plain ES5, so that nothing depends on the engine's newer language support.
constexpr std::string_view kPrelude = R"js(
var __jvrDays = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var __jvrMonths = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN',
                   'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];

function __jvrGmt(args) {
  return args.length > 0 && String(args[args.length - 1]).toUpperCase() === 'GMT';
}

// A range whose lower end lies above its upper end wraps round (FRI to MON, 22 to 6).
function __jvrIn(value, low, high) {
  if (low <= high) return value >= low && value <= high;
  return value >= low || value <= high;
}

function __jvrAddr(s) {
  var parts = String(s).split('.');
  if (parts.length !== 4) return null;
  var n = 0;
  for (var i = 0; i < 4; i++) {
    if (!/^[0-9]+$/.test(parts[i])) return null;
    var part = parseInt(parts[i], 10);
    if (part > 255) return null;
    n = n * 256 + part;
  }
  return n;
}

function isPlainHostName(host) {
  return String(host).indexOf('.') < 0;
}

function dnsDomainIs(host, domain) {
  var h = String(host).toLowerCase();
  var d = String(domain).toLowerCase();
  return h.length >= d.length && h.substring(h.length - d.length) === d;
}

function localHostOrDomainIs(host, hostdom) {
  var h = String(host).toLowerCase();
  var d = String(hostdom).toLowerCase();
  if (h === d) return true;
  return h.indexOf('.') < 0 && d.substring(0, h.length + 1) === h + '.';
}

function dnsResolve(host) {
  var address = __jvrResolve(String(host));
  return address === '' ? null : address;
}

function isResolvable(host) {
  return dnsResolve(host) !== null;
}

function myIpAddress() {
  return __jvrMyIp();
}

function dnsDomainLevels(host) {
  return String(host).split('.').length - 1;
}

function convert_addr(ipchars) {
  var n = __jvrAddr(ipchars);
  return n === null ? 0 : n;
}

function isInNet(host, pattern, mask) {
  var address = __jvrAddr(host) !== null ? String(host) : dnsResolve(host);
  if (address === null) return false;
  var a = __jvrAddr(address);
  var p = __jvrAddr(pattern);
  var m = __jvrAddr(mask);
  if (a === null || p === null || m === null) return false;
  return ((a & m) >>> 0) === ((p & m) >>> 0);
}

function shExpMatch(str, exp) {
  var e = String(exp);
  var source = '';
  for (var i = 0; i < e.length; i++) {
    var c = e.charAt(i);
    if (c === '*') {
      source += '[\\s\\S]*';
    } else if (c === '?') {
      source += '[\\s\\S]';
    } else if ('\\^$.|+()[]{}'.indexOf(c) >= 0) {
      source += '\\' + c;
    } else {
      source += c;
    }
  }
  return new RegExp('^' + source + '$').test(String(str));
}

function weekdayRange() {
  var gmt = __jvrGmt(arguments);
  var count = arguments.length - (gmt ? 1 : 0);
  if (count < 1) return false;
  var first = __jvrDays.indexOf(String(arguments[0]).toUpperCase());
  var last = count > 1 ? __jvrDays.indexOf(String(arguments[1]).toUpperCase()) : first;
  if (first < 0 || last < 0) return false;
  var now = new Date();
  return __jvrIn(gmt ? now.getUTCDay() : now.getDay(), first, last);
}

function timeRange() {
  var gmt = __jvrGmt(arguments);
  var count = arguments.length - (gmt ? 1 : 0);
  var n = [];
  for (var i = 0; i < count; i++) n.push(parseInt(String(arguments[i]), 10));
  var now = new Date();
  var hour = gmt ? now.getUTCHours() : now.getHours();
  var minute = gmt ? now.getUTCMinutes() : now.getMinutes();
  var second = gmt ? now.getUTCSeconds() : now.getSeconds();
  var seconds = hour * 3600 + minute * 60 + second;
  if (count === 1) return hour === n[0];
  if (count === 2) return __jvrIn(hour, n[0], n[1]);
  if (count === 4) {
    return __jvrIn(seconds, n[0] * 3600 + n[1] * 60, n[2] * 3600 + n[3] * 60 + 59);
  }
  if (count === 6) {
    return __jvrIn(seconds, n[0] * 3600 + n[1] * 60 + n[2], n[3] * 3600 + n[4] * 60 + n[5]);
  }
  return false;
}

function dateRange() {
  var gmt = __jvrGmt(arguments);
  var count = arguments.length - (gmt ? 1 : 0);
  if (count < 1) return false;
  // Each argument is a day of the month, a month (counted from 0) or a year.
  var parts = [];
  var has = { day: false, month: false, year: false };
  for (var i = 0; i < count; i++) {
    var month = __jvrMonths.indexOf(String(arguments[i]).toUpperCase());
    var part;
    if (month >= 0) {
      part = { kind: 'month', value: month };
    } else {
      var n = parseInt(String(arguments[i]), 10);
      part = { kind: n > 31 ? 'year' : 'day', value: n };
    }
    has[part.kind] = true;
    parts.push(part);
  }
  var now = new Date();
  var today = {
    day: gmt ? now.getUTCDate() : now.getDate(),
    month: gmt ? now.getUTCMonth() : now.getMonth(),
    year: gmt ? now.getUTCFullYear() : now.getFullYear()
  };
  if (count === 1) return today[parts[0].kind] === parts[0].value;
  function value(date) {
    return (has.year ? date.year * 10000 : 0) + (has.month ? date.month * 100 : 0) +
           (has.day ? date.day : 0);
  }
  function end(from, to) {
    var date = { day: today.day, month: today.month, year: today.year };
    for (var j = from; j < to; j++) date[parts[j].kind] = parts[j].value;
    return value(date);
  }
  var half = Math.floor(count / 2);
  return __jvrIn(value(today), end(0, half), end(half, count));
}
)js";

}  // namespace

std::string_view prelude() {
  // The view refers to a constant with static storage, so it stays valid for the whole process and
  // nobody has to free it. shExpMatch in this text escapes the pattern's other special characters
  // and anchors both ends: '*.example.com' must match the whole string, with regard to case, and
  // its dots match only dots.
  return kPrelude;
}

}  // namespace jvr_pacrunner
