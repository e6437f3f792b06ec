function FindProxyForURL(url, host) {
    var config = undefined;
    return config.proxyFor(host);
}
