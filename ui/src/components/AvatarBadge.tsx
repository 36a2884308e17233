/** The player's picture in a circle, or the first character of the name upper-cased without one. */
export function AvatarBadge({ src, name, size }: { src: string | null; name: string; size: number }) {
    if (src) return <img className="avatar-badge" src={src} alt="" width={size} height={size} draggable={false} />;
    const initial = (Array.from(name)[0] ?? '').toUpperCase();
    return (
        <span className="avatar-badge avatar-initial" style={{ width: size, height: size, fontSize: size * 0.42 }} aria-hidden>
            {initial}
        </span>
    );
}
