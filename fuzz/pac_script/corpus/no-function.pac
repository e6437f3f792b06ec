<!DOCTYPE html>
<html><head><title>Captive portal</title></head>
<body>Please sign in to use this network.</body></html>
