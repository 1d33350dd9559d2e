   value [1
1 2 ;
value0] 5names = [ 
ٖ12m
n =c'
v9
