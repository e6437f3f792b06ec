// Proxy auto-configuration for the office network.
function FindProxyForURL(url, host) {
    // Hosts on the intranet go direct.
    if (isPlainHostName(host) ||
        dnsDomainIs(host, ".corp.example.com") ||
        localHostOrDomainIs(host, "intranet.example.com"))
        return "DIRECT";

    // Private address ranges go direct.
    var resolved_ip = dnsResolve(host);
    if (isInNet(resolved_ip, "10.0.0.0", "255.0.0.0") ||
        isInNet(resolved_ip, "172.16.0.0", "255.240.0.0") ||
        isInNet(resolved_ip, "192.168.0.0", "255.255.0.0") ||
        isInNet(resolved_ip, "127.0.0.0", "255.0.0.0"))
        return "DIRECT";

    // FTP and plain HTTP through the caching proxy.
    if (url.substring(0, 4) == "ftp:")
        return "PROXY ftp-proxy.example.com:2121";

    if (shExpMatch(url, "*.windowsupdate.com/*") || shExpMatch(host, "*.download.example.org"))
        return "PROXY cache1.example.com:3128; PROXY cache2.example.com:3128; DIRECT";

    // Different proxy for the two subnets this machine may sit in.
    if (isInNet(myIpAddress(), "192.168.1.0", "255.255.255.0"))
        return "PROXY proxy1.example.com:8080; DIRECT";

    return "PROXY proxy2.example.com:8080; SOCKS5 socks.example.com:1080; DIRECT";
}
