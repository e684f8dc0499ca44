/*
 * Turns an errno value into a short French phrase through one switch. It works only from the
 * number it is given and does not read errno, so a caller must save errno before another call
 * overwrites it. Numbers without a phrase of their own still give a text, so the result is never
 * empty.
 */
#include "platform/xbase/os_error.h"

#include <cerrno>

namespace gardalis::xbase {

std::string osErrorText(int err) {
    switch (err) {
        case ENOENT:
            return "fichier ou dossier introuvable";
        case EACCES:
            return "permission refusée";
        case EPERM:
            return "opération non permise";
        case EROFS:
            return "le disque n'accepte que la lecture";
        case EISDIR:
            return "c'est un dossier";
        case ENOTDIR:
            return "un élément du chemin n'est pas un dossier";
        case ENOTEMPTY:
            return "le dossier n'est pas vide";
        case ENOSPC:
            return "plus de place sur le disque";
        // Unlike ENOSPC, the disk may still have room: the user's allowance is what ran out.
        case EDQUOT:
            return "quota de disque dépassé";
        case EFBIG:
            return "fichier trop gros";
        case EEXIST:
            return "le fichier existe déjà";
        case EIO:
            return "erreur matérielle de lecture ou d'écriture";
        case EBUSY:
            return "fichier ou périphérique occupé";
        case ETXTBSY:
            return "fichier en cours d'exécution";
        // On Linux EWOULDBLOCK has the same value, so this phrase covers it too; a second case
        // label for it would not compile there.
        case EAGAIN:
            return "ressource momentanément indisponible, réessayez";
        case EINTR:
            return "appel interrompu";
        case EMFILE:
            return "trop de fichiers ouverts par le programme";
        case ENFILE:
            return "trop de fichiers ouverts sur le système";
        case ENAMETOOLONG:
            return "nom de fichier trop long";
        case ELOOP:
            return "trop de liens symboliques dans le chemin";
        // A rename cannot cross file systems, which is when this error comes back.
        case EXDEV:
            return "déplacement impossible d'un disque à un autre";
        case EINVAL:
            return "argument non valable";
        case ENOMEM:
            return "mémoire insuffisante";
        case ENOLCK:
            return "plus aucun verrou disponible";
        case EDEADLK:
            return "verrouillage refusé : il bloquerait deux programmes l'un l'autre";
        case ESTALE:
            return "fichier réseau périmé : rouvrez le dossier partagé";
        case ETIMEDOUT:
            return "délai d'attente dépassé";
        case EBADF:
            return "descripteur de fichier non valable";
        case ENXIO:
        case ENODEV:
            return "périphérique introuvable";
        case EOPNOTSUPP:
            return "opération non prise en charge par ce système de fichiers";
        case ENOSYS:
            return "opération non prise en charge par le système";
        // Zero and unlisted values end here and keep their number: 9999 gives "erreur du système
        // n° 9999".
        default:
            return "erreur du système n° " + std::to_string(err);
    }
}

}  // namespace gardalis::xbase
