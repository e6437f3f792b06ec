var cache = [];
function FindProxyForURL(url, host) {
    for (;;) cache.push(new Array(1024).join(host) + cache.length);
}
