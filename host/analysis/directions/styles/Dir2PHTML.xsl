<?xml version="1.0" encoding="UTF-8"?>
<!-- Directions as one self-contained page, for the screen or for printing. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:template match="/Directions">
    <html lang="{@language}">
      <head>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>Directions</title>
        <style>
          body { font: 16px/1.4 system-ui, sans-serif; color: #1d2733; max-width: 46em; margin: 2em auto; padding: 0 1em }
          section + section { margin-top: 3em; break-before: page }
          h1 { font-size: 1.4em; margin: 0 }
          p { margin: .2em 0 1em; color: #566372 }
          table { width: 100%; border-collapse: collapse }
          tr { border-top: 1px solid #d9dfe6; break-inside: avoid }
          td { padding: .5em; vertical-align: baseline }
          .Depart, .Arrive { background: #eef4fa; font-weight: 600 }
          .sign { width: 1.2em; font-size: 1.3em; text-align: center; color: #1760a8 }
          .figure { width: 1%; text-align: right; white-space: nowrap; color: #566372; font-weight: 400 }
          small { display: block; color: #566372; font-weight: 400 }
        </style>
      </head>
      <body><xsl:apply-templates select="Route"/></body>
    </html>
  </xsl:template>

  <xsl:template match="Route">
    <section>
      <h1><xsl:value-of select="@name"/></h1>
      <p>
        <xsl:value-of select="@lengthText"/>
        <xsl:if test="@timeText"><xsl:value-of select="concat(', ', @timeText)"/></xsl:if>
      </p>
      <table><xsl:apply-templates select="Step"/></table>
    </section>
  </xsl:template>

  <xsl:template match="Step">
    <tr class="{@maneuver}">
      <td class="figure"><xsl:value-of select="@number"/></td>
      <td class="sign" aria-hidden="true"><xsl:apply-templates select="@maneuver"/></td>
      <td>
        <xsl:value-of select="Text"/>
        <xsl:for-each select="Note | Event"><small><xsl:value-of select="."/></small></xsl:for-each>
      </td>
      <td class="figure"><xsl:value-of select="@lengthText"/></td>
      <xsl:if test="../@timeText"><td class="figure"><xsl:value-of select="@timeText"/></td></xsl:if>
      <xsl:if test="@clockText"><td class="figure"><xsl:value-of select="@clockText"/></td></xsl:if>
    </tr>
  </xsl:template>

  <xsl:template match="@maneuver">
    <xsl:choose>
      <xsl:when test=". = 'Depart'">○</xsl:when>
      <xsl:when test=". = 'Arrive'">●</xsl:when>
      <xsl:when test=". = 'BearLeft'">↖&#xFE0E;</xsl:when>
      <xsl:when test=". = 'BearRight'">↗&#xFE0E;</xsl:when>
      <xsl:when test=". = 'TurnLeft'">←</xsl:when>
      <xsl:when test=". = 'TurnRight'">→</xsl:when>
      <xsl:when test=". = 'SharpLeft'">↙&#xFE0E;</xsl:when>
      <xsl:when test=". = 'SharpRight'">↘&#xFE0E;</xsl:when>
      <xsl:when test=". = 'UTurn'">↶</xsl:when>
      <xsl:when test=". = 'Roundabout'">↺</xsl:when>
      <xsl:otherwise>↑</xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
