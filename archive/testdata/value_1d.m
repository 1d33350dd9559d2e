value = 1.5000;
quality = 0.2500;
status = 0;
timestamp =          7;
