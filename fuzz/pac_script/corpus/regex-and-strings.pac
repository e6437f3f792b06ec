var rules = [
  [/^https?:\/\/([a-z0-9-]+\.)*video\.example\.com\//i, "PROXY stream-proxy:8118"],
  [/\.(zip|tar\.gz|iso)$/, "PROXY bulk-proxy:3128; DIRECT"],
  [/^ftp:/, "DIRECT"]
];

function FindProxyForURL(url, host) {
  var answer = "DIRECT";
  rules.forEach(function (rule) {
    if (rule[0].test(url) && answer === "DIRECT") answer = rule[1];
  });
  var ip = dnsResolve(host);
  if (ip && convert_addr(ip) >>> 24 === 127) return "DIRECT";
  return answer;
}
