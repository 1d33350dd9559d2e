value = [ 
-2
-1
-1
-1
-1
-1
-1
-1
]';
quality = [ 
0
0
0
0
0
0
0
0
]';
status = 5;
timestamp =         -1;
