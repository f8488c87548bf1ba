# targets of this part of host/ go here
