; A stand-in for a DOS driver, to try the batch files in DOSBox without a
; radio: it appends its name and its command tail, as DOS hands the tail to
; it, as one line to DRIVERS.LOG in the current directory, and ends.
; Built with nasm (Debian package nasm) as a .COM program, once per name:
;
;   nasm -f bin -DNAME="'tfpcx'" -o TFPCX.COM standin.asm
;   nasm -f bin -DNAME="'pctnc'" -o PCTNC.COM standin.asm
;
; DOSBox drops the blanks before a redirection, so the tail of
; "Tfpcx -u >Nul" is " -u": DRIVERS.LOG gets "tfpcx -u".

        cpu     8086
        org     100h

%ifndef NAME
%error "NAME is the driver's name: -DNAME=\"'tfpcx'\""
%endif

tail_length     equ     80h             ; in the program segment prefix
tail            equ     81h

start:  mov     ax, 3D01h               ; open the log for writing
        mov     dx, log_name
        int     21h
        jnc     opened
        mov     ah, 3Ch                 ; or create it
        xor     cx, cx
        mov     dx, log_name
        int     21h
        jc      done
opened: mov     bx, ax
        mov     ax, 4202h               ; to its end
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     dx, name
        mov     cx, name_length
        call    write
        mov     dx, tail
        xor     ch, ch
        mov     cl, [tail_length]
        call    write
        mov     dx, line_end
        mov     cx, 2
        call    write
        mov     ah, 3Eh                 ; close
        int     21h
done:   mov     ax, 4C00h               ; exit status 0
        int     21h

; Writes cx bytes from ds:dx to the file bx.
write:  mov     ah, 40h
        int     21h
        ret

log_name        db      'DRIVERS.LOG', 0
name            db      NAME
name_length     equ     $ - name
line_end        db      13, 10
