function FindProxyForURL(url, host)
{
	if (weekdayRange("MON", "FRI") && timeRange(8, 18)) {
		return "PROXY work-proxy.example.net:8080";
	}
	if (weekdayRange("SAT", "GMT") || dateRange("DEC", "JAN")) {
		return "SOCKS 127.0.0.1:9050";
	}
	if (timeRange(0, 0, 0, 0, 0, 30) || dateRange(1995, "JUN", 2030, "AUG") ||
	    dateRange(24, "DEC", 26, "DEC") || timeRange(22, 6)) {
		return "HTTPS secure-proxy.example.net:443; DIRECT";
	}
	return "DIRECT";
}
