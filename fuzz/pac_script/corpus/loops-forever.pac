function FindProxyForURL(url, host) {
    var i = 0;
    while (true) { i = (i + 1) % 1000; }
    return "DIRECT";
}
