function FindProxyForURL(url, host) {
    var padding = host;
    while (true) padding += padding;
    return "DIRECT";
}
